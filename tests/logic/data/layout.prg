  ---:              Machine programs
Program:            Main start Begin, 100                    # the main sequence
Label:              Begin
  Double:           speed?=12.5000                           # mm/s
  Goto:             jump=Begin
  TestVeryLongKeyword:unpadded
  Calc:             p speed? + 1.0000                        # padded to the comment column
  -:                a step text that by itself reaches beyond the comment column # not padded
  StackCond:        s <> 2
  -:                CondAInpOn::Start button                 # kept
  Repeat:           
