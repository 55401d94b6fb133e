vilo_fuzz(adssymbols ${CMAKE_CURRENT_SOURCE_DIR}/adssymbols.cpp DEPS io)
