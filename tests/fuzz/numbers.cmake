vilo_fuzz(numbers ${CMAKE_CURRENT_SOURCE_DIR}/numbers.cpp DEPS vcomp_text)
