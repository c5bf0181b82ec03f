// What the transfer-switch panel shows for a register that got no answer: no data.

#include "ui_zolt.h"
#include "shell/view_updates.h"
#include "zolt/panel/zolt.h"

void zolt::fillNoDataView()
{
}
