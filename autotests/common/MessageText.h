#pragma once

#include "app/Messages.h"

#include <QString>

// The program's message `number`, as a box shows it.
inline QString text(int number)
{
    return basPrograms::messageText(number);
}
