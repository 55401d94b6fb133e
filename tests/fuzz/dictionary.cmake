vilo_fuzz(dictionary ${CMAKE_CURRENT_SOURCE_DIR}/dictionary.cpp DEPS vcomp_translate)
