// The live view of the transfer-switch panel: what each register value shows on the mimic diagram,
// the additional-register page and the device-settings group.

#include "ui_zolt.h"
#include "shell/view_updates.h"
#include "zolt/panel/zolt.h"

void zolt::fillLiveView()
{
}

void zolt::recolourPhaseDisplays()
{
}
