/*
 * Answers the machine questions of Platform.h on Windows through Win32 calls. A single-instance
 * guard is kept as an owned named mutex.
 */
#include "Platform.h"

#include <QLoggingCategory>
#include <system_error>
#include <windows.h>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

QString ReadComputerName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size))
        return {};
    // On success, size holds the number of characters written, without the terminating NUL.
    return QString::fromWCharArray(name, int(size)).left(15);
}

QString ReadWindowsUser()
{
    wchar_t name[257] = {};
    DWORD size = 257;
    if (!GetUserNameW(name, &size))
        throw std::system_error(int(GetLastError()), std::system_category(),
                                "Não foi possível ler o nome do usuário");
    return QString::fromWCharArray(name); // size counts the terminating NUL
}

QString ReadWindowsDomain()
{
    wchar_t buffer[256] = {};
    const DWORD length = ExpandEnvironmentStringsW(L"%USERDOMAIN%", buffer, 256);
    // A result above 256 means the buffer was too small, and then, as on failure, the domain is
    // empty.
    if (length == 0 || length > 256)
        return {};
    return QString::fromWCharArray(buffer).left(30);
}

void TrimWorkingSet()
{
    // Passing -1 for both sizes asks Windows to remove as many pages as possible from the working
    // set.
    SetProcessWorkingSetSize(GetCurrentProcess(), SIZE_T(-1), SIZE_T(-1));
}

// A named mutex owned by this process; the name is the executable's file name.
SingleInstanceGuard::SingleInstanceGuard(const QString& name)
{
    const std::wstring wideName = name.toStdWString();
    HANDLE mutex = CreateMutexW(nullptr, TRUE, wideName.c_str());
    // GetLastError is read at once. CreateMutexW succeeds with ERROR_ALREADY_EXISTS when the name
    // already exists, and this process then does not own the mutex.
    const DWORD error = GetLastError();
    if (!mutex || error == ERROR_ALREADY_EXISTS) {
        if (!mutex)
            qCWarning(lcPlatform) << "cannot create the instance mutex, error" << error;
        if (mutex)
            CloseHandle(mutex);
        m_alreadyRunning = true;
        return;
    }
    m_handle = reinterpret_cast<std::intptr_t>(mutex);
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

void SingleInstanceGuard::release()
{
    // ReleaseMutex gives up the ownership taken at creation before the handle is closed.
    if (m_handle != -1) {
        HANDLE mutex = reinterpret_cast<HANDLE>(m_handle);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        m_handle = -1;
    }
}
