// The named child widget a test drives; a missing one fails the test where it is looked up.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

namespace quirlo::presentation {

template <class T>
T* Child(QWidget* w, const QString& name) {
  T* c = w->findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name.toStdString();
  return c;
}

}  // namespace quirlo::presentation
