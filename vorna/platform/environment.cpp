/*
 * Holds process-wide settings that tests can override: the decimal separator, the screen work
 * area, the scroll step hint, and whether ending the program throws. Each setting lives in a
 * function-local static behind an accessor, so it starts at its default on first use. Each query
 * answers the forced value when one is set, else asks Qt or the system. Geometry comes back in
 * twips.
 */
#include "platform/environment.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <cstdlib>

namespace vorna {

namespace {
// Unset means the system locale decides; a set value answers decimalSeparatorIsPoint directly.
std::optional<bool>& forcedPoint() {
    static std::optional<bool> v;
    return v;
}
// A default QRect is invalid, so workArea reads the real screen until a valid rectangle is forced.
QRect& forcedArea() {
    static QRect r;
    return r;
}
// Zero or less counts as not forced, so scrollStepHint answers 100.
int& forcedStep() {
    static int s = 0;
    return s;
}
// When true, endProgram throws ProgramEnded instead of ending the process.
bool& endThrows() {
    static bool b = false;
    return b;
}
}  // namespace

QString programTitle() { return QStringLiteral("Vorna"); }

void settleTimeZone() {
    if (qEnvironmentVariableIsSet("TZ")) return;
    // The leading colon marks the value as a file to read. TZ is set only when that file exists;
    // otherwise it stays unset.
    if (QFileInfo::exists(QStringLiteral("/etc/localtime"))) qputenv("TZ", ":/etc/localtime");
}

bool Locale::decimalSeparatorIsPoint() {
    if (forcedPoint()) return *forcedPoint();
    // Any separator other than "." counts as ",".
    return QLocale().decimalPoint() == QLatin1String(".");
}

void Locale::force(std::optional<bool> isPoint) { forcedPoint() = isPoint; }

QRect Screen::workArea() {
    if (forcedArea().isValid()) return forcedArea();
    const QScreen* s = QGuiApplication::primaryScreen();
    // With no primary screen, a 1024×768 pixel area at the origin: 15360 by 11520 twips.
    if (!s) return QRect(0, 0, toTwips(1024), toTwips(768));
    const QRect a = s->availableGeometry();
    return QRect(toTwips(a.x()), toTwips(a.y()), toTwips(a.width()), toTwips(a.height()));
}

QRect Screen::atWorkArea(int width, int height) {
    const QRect area = workArea();
    // Position is kept and only the size is cut: a width of 20000 against an area 15360 wide gives
    // 15360.
    return QRect(area.left(), area.top(), minInt(width, area.width()), minInt(height, area.height()));
}

void Screen::force(const QRect& twips) { forcedArea() = twips; }

int Screen::scrollStepHint() { return forcedStep() > 0 ? forcedStep() : 100; }

void Screen::forceScrollStepHint(int twips) { forcedStep() = twips; }

void endProgram(int code) {
    if (endThrows()) throw ProgramEnded{code};
    // std::_Exit runs no destructors or atexit handlers, so no window gets its closing steps.
    std::_Exit(code);
}

void setEndProgramThrows(bool throws) { endThrows() = throws; }

}  // namespace vorna
