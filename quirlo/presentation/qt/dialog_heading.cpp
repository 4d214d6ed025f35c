/*
 * Adds a label to a dialog's box layout: either a bold heading or a word-wrapped plain line. Each
 * label is owned by the given widget, carries the given object name and is returned to the caller.
 */
#include "quirlo/presentation/qt/dialog_heading.h"

#include <QBoxLayout>
#include <QLabel>

namespace quirlo::presentation {

QLabel* AddDialogHeading(QWidget* owner, QBoxLayout* into, const char* name, const char* text) {
  auto* heading = new QLabel(text, owner);
  heading->setObjectName(name);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  into->addWidget(heading);
  return heading;
}

QLabel* AddDialogHeadingLine(QWidget* owner, QBoxLayout* into, const char* name,
                             const char* text) {
  auto* line = new QLabel(text, owner);
  line->setObjectName(name);
  line->setWordWrap(true);
  into->addWidget(line);
  return line;
}

}  // namespace quirlo::presentation
