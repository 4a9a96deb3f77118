#pragma once
// tessalink-cli udev: the udev rules that let users open the boards, on
// stdout exactly as the package installs them, so that
//   tessalink-cli udev | sudo tee /etc/udev/rules.d/70-tessalink.rules
// installs them by hand; on stderr what this machine has of them and the
// steps that are left, for the user at the seat and for a CI runner or a
// service.

#include "cli/clioutcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The rules as built into the program.
QByteArray builtInUdevRules();

// The vendor ids the rules name, in their order.
QStringList udevRuleVendors(const QByteArray &rules);

// What udev on this machine reads of the rules, and whether this user may
// open the boards without being at the seat.
struct UdevState {
    QStringList installed;    // the rules files udev reads
    QStringList differing;    // those of them that are not `rules`
    QString user;             // who runs this
    bool groupExists = true;  // the system has a group plugdev
    bool inGroup = false;     // the account belongs to it
    bool groupActive = false; // this login has it already
};
UdevState currentUdevState(const QByteArray &rules);

// The steps, for `rules` and `state`.
QString udevSteps(const QByteArray &rules, const UdevState &state);

// Writes the rules and the steps.
CliOutcome udevCommand();
