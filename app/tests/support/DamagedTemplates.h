#pragma once

// The shipped template library with some of its templates damaged, for as long as the object
// lives: the library's folder is copied, the named templates' layout files are overwritten with
// bytes that are no property list, and the process-wide library is read from the copy. The
// destructor reads the shipped folder again. Main thread; the library must have been loaded.

#include <QStringList>
#include <QTemporaryDir>

namespace app_testing {

class DamagedTemplates
{
public:
    // Damages the templates at these places of the library's load order.
    explicit DamagedTemplates(const QList<int> &places);
    ~DamagedTemplates();
    DamagedTemplates(const DamagedTemplates &) = delete;
    DamagedTemplates &operator=(const DamagedTemplates &) = delete;

    bool isValid() const { return m_valid; }
    // The damaged templates' names ("category/name").
    QStringList names() const { return m_names; }

private:
    QTemporaryDir m_copy;
    QStringList m_names;
    bool m_valid = false;
};

} // namespace app_testing
