// The GUI thread's cost of the contact-monitor panel per value: sweeps of its thirteen registers fed
// straight into the panel in the order the worker delivers them, each sweep followed by the repaint
// it asks for.

#include "dvk/dvk.h"
#include "dvk/dvk_registers.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

#include <time.h>

namespace {

double cpuMs()
{
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return spent.tv_sec * 1000.0 + spent.tv_nsec / 1e6;
}

QString word(uint value)
{
    return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

bool isLamp(const QString &key)
{
    return key < "0106";
}

// The value of a register in the given sweep.
using Values = std::function<QString(const QString &key, int sweep)>;

void fed(const char *what, const Values &values)
{
    dvk panel;
    panel.show();
    const QStringList &sweep = dvk_registers::sweep();
    const auto feedSweep = [&](int number) {
        for (const QString &key : sweep)
            QMetaObject::invokeMethod(&panel, "vivod_na_ui", Qt::DirectConnection, Q_ARG(QString, key),
                                      Q_ARG(QString, values(key, number)));
        QApplication::processEvents();
    };
    for (int s = 0; s < 20; ++s)
        feedSweep(s);
    constexpr int sweeps = 400;
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = cpuMs();
    for (int s = 20; s < 20 + sweeps; ++s)
        feedSweep(s);
    const int fedValues = sweeps * sweep.size();
    std::printf("%-40s %7.1f us per value (GUI thread CPU %7.1f us)\n", what, wall.nsecsElapsed() / 1000.0 / fedValues,
                (cpuMs() - cpuStart) * 1000.0 / fedValues);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A device at rest: lamps as they were, the run times counting a second per sweep.
    fed("lamps steady, run times counting", [](const QString &key, int sweep) {
        if (isLamp(key) || key == "0002")
            return word(key == "0100" || key == "0102" ? 1 : 0);
        return word(key == "0109" || key == "0111" ? 0 : 1000 + uint(sweep));
    });
    fed("nothing changes", [](const QString &key, int) { return word(isLamp(key) ? 1 : 7); });
    fed("every lamp switches each sweep", [](const QString &key, int sweep) {
        return word(isLamp(key) || key == "0002" ? uint(sweep % 2) : 1000 + uint(sweep));
    });
    return 0;
}
