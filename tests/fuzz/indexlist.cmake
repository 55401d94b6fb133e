vilo_fuzz(indexlist ${CMAKE_CURRENT_SOURCE_DIR}/indexlist.cpp DEPS vcomp_text)
