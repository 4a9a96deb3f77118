#pragma once
// Takes typed port speeds; a speed left empty or unfinished when typing ends
// becomes the speed the port has, so the box never shows one it does not use.

#include <QIntValidator>

#include <functional>

class SpeedValidator : public QIntValidator
{
    Q_OBJECT
public:
    using CurrentSpeed = std::function<int()>;

    SpeedValidator(CurrentSpeed current, QObject *parent = nullptr);

    void fixup(QString &input) const override;

private:
    CurrentSpeed current;
};
