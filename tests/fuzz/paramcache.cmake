vilo_fuzz(paramcache ${CMAKE_CURRENT_SOURCE_DIR}/paramcache.cpp DEPS io_params)
