--: Demo=logic programs of the example installation
Program: BeforeApplicationRun start Pause, 100
  Calc: p starts? + 1
  Repeat:
--: AutoAddEnd=programs added here
  Double: starts?=0
