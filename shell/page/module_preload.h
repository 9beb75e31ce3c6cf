#pragma once

#include <QByteArray>
#include <QStringList>

namespace corvane::shell {

// The document with a module preload link for each of `modules` (paths on
// the page's origin) just before its first module script. The browser then
// fetches the whole module graph at once instead of one level of imports
// after another. A document without a module script is left as it is.
QByteArray with_module_preloads(const QByteArray& html, const QStringList& modules);

// Every script module among the page files compiled into the program.
QStringList page_modules();

}  // namespace corvane::shell
