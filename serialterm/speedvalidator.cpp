#include "serialterm/speedvalidator.h"

SpeedValidator::SpeedValidator(CurrentSpeed current, QObject *parent)
    : QIntValidator(1, 99999999, parent), current(std::move(current))
{}

void SpeedValidator::fixup(QString &input) const
{
    QIntValidator::fixup(input);
    int position = 0;
    if (validate(input, position) != Acceptable)
        input = QString::number(current());
}
