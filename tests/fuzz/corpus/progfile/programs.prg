Program: Main start Begin, 50 # main
Label: Begin
  CalcStack: s Push 2
  CalcStack: s Rotate -3
  StackCond: s == Pop
  IfTrueGoto: Begin in Main
  Call: Sub
  Wait: 0.5
  ParamCond: p speed? >= 3
  Calc: p speed? = Pop
  Repeat:
Label: Sub
---: block | 3
--: AutoAddEnd=end
  Double: speed?=1.5
  Goto: x==y
  Pause: Other
Program: restart, 100
Program:
