vilo_fuzz(datapacket ${CMAKE_CURRENT_SOURCE_DIR}/datapacket.cpp DEPS platform_dataset)
