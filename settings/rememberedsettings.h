#pragma once
// What the window remembers from one run to the next (the images directory,
// the last system view, the serial terminal's choices, ...), kept in the
// user's settings file: read once when the program starts, written back
// shortly after each change and when the program ends. Writing keeps the
// file's other keys and goes through writeSettingsFile(), so only a regular
// file is ever written, in one step.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class RememberedSettings : public QObject
{
    Q_OBJECT
public:
    // Changes are written this long after the last one.
    static constexpr int writeDelayMs = 500;

    explicit RememberedSettings(const QString &path, QObject *parent = nullptr);
    // Writes what is still pending.
    ~RememberedSettings() override;

    QString path() const { return file; }
    // The value of "Group/key" as the file held it or as set since.
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    bool contains(const QString &key) const { return values.contains(key); }
    // Remembers `value` for `key` and writes it soon.
    void setValue(const QString &key, const QVariant &value);
    // Writes the pending changes now; false when the file refused them (said
    // once on stderr; the changes stay pending for the next try).
    bool flush();

private:
    QString file;
    QVariantMap values;
    QVariantMap pending;
    QTimer writeTimer;
    bool failureSaid = false;
};

// The program's remembered settings, set once at start-up; null where
// nothing is remembered (tests, tools), so views built there neither read
// nor write the user's file.
extern RememberedSettings *rememberedSettings;
