vilo_fuzz(ionames ${CMAKE_CURRENT_SOURCE_DIR}/ionames.cpp DEPS io)
