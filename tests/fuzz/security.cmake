vilo_fuzz(security ${CMAKE_CURRENT_SOURCE_DIR}/security.cpp DEPS vcomp_securitycore platform_ini)
