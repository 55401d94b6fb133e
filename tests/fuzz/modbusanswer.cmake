vilo_fuzz(modbusanswer ${CMAKE_CURRENT_SOURCE_DIR}/modbusanswer.cpp DEPS vcomp_bus)
