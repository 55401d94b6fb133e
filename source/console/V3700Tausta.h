// The background form: the first form the program makes and the
// application's main window; closing it ends the program. Its class name is
// the window class by which a second start finds the running program.
#pragma once

#include "platform/ui/form.h"

class TFormV3700Tausta : public platform::TForm {
    Q_OBJECT

public:
    explicit TFormV3700Tausta(QWidget* parent = nullptr);
};

extern TFormV3700Tausta* FormV3700Tausta;
