// Translating a form: the published texts of the form and of every component
// it owns (and what those own), by their published names.
//
// | property                                              | of                      |
// |-------------------------------------------------------|-------------------------|
// | Caption, Hint, Pages, DisplayLabel, Prompt, Items     | every component         |
// | Lines                                                 | memos                   |
// Qt's own widgets, which publish none of these names, have theirs: a
// button's or label's text is its Caption, a group box's title, a widget's
// tool tip its Hint. Drive combo boxes and directory list boxes are left alone, and so is every
// component whose name is in Restrictions (exact match). A text property is
// translated whole, a string list item by item.
//
// The English text is kept beside each translated property, so a form can be
// translated again into another language, or back (language 0). A text that
// the program changed since the last translation is taken as the new English.
#pragma once

#include <QObject>
#include <QStringList>

void TranslateComponents(QObject* Form, int Language, const QStringList& Restrictions = {});
