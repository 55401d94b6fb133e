CondAInpOn: Start button
# Label: x
no colon
Go=to: x
Goto: 1a=b
Label: a =b
: empty keyword
