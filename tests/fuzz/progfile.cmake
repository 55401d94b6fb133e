vilo_fuzz(progfile ${CMAKE_CURRENT_SOURCE_DIR}/progfile.cpp DEPS logic)
