#pragma once

#include <QString>
#include <QValidator>

// Keeps a line edit to one line, as a single-line edit control does: text pasted or set with
// a line break (CR or LF) or a NUL in it is cut there, and what stood after the insertion
// point stays.
class SingleLineValidator : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;

  private:
    // The text as last accepted, to tell the inserted piece from what stood around it.
    mutable QString m_accepted;
};
