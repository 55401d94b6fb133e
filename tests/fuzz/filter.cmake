vilo_fuzz(filter ${CMAKE_CURRENT_SOURCE_DIR}/filter.cpp DEPS platform_dataset vcomp_data)
