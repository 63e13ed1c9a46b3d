#pragma once
// The pictures the last download job could not save: album, file, address and why, with a button
// that asks for just those pictures again.

#include "download/JobResult.h"

#include <QDialog>

#include <functional>

class DlgFailures : public QDialog {
    Q_OBJECT
public:
    // retry runs (after the dialog has closed) when the user asks for the pictures again.
    DlgFailures(const QList<PictureFailure>& failures, std::function<void()> retry,
                QWidget* parent = nullptr);
};
