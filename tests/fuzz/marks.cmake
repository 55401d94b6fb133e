vilo_fuzz(marks ${CMAKE_CURRENT_SOURCE_DIR}/marks.cpp DEPS linemodel)
