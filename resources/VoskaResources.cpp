// Registers the compiled-in pictures and icons.
#include "VoskaResources.h"

#include <QtGlobal>

void InitVoskaResources()
{
    Q_INIT_RESOURCE(voska);
}
