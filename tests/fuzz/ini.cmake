vilo_fuzz(ini ${CMAKE_CURRENT_SOURCE_DIR}/ini.cpp DEPS platform_ini)
