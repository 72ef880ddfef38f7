/*
 * Builds the program's icon from the SVG compiled into its resources.
 */
#include "ProgramIcon.h"

QIcon programIcon() {
    return QIcon(QStringLiteral(":/icons/vorrel.svg"));
}
