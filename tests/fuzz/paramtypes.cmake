vilo_fuzz(paramtypes ${CMAKE_CURRENT_SOURCE_DIR}/paramtypes.cpp DEPS io_params)
