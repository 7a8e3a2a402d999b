/*
 * Builds the device objects for writers: real drives from the library's scan, and pseudo-drives
 * from addresses made of the "stdio:" prefix and an absolute file path. Registering and removing
 * pseudo-drives goes through the burn library's registry. pseudoDriveForAddress rebuilds a device
 * from the capacity, write-once and latch settings stored there, so a pseudo-drive device, listed
 * or just registered, carries the registry's options.
 */
#include "Platterkit/burn/DVDBurnDevice.h"

#include "Platterkit/burn/BurnLibrary.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString pseudoPrefix = QStringLiteral("stdio:");

// Strips the prefix; "stdio:" alone gives an empty path.
QString pseudoPath(const QString &address)
{
    return address.mid(pseudoPrefix.size());
}

} // namespace

DVDBurnDevice::DVDBurnDevice(QString address,
                             QString vendor,
                             QString product,
                             bool writesDVD,
                             PseudoDriveOptions pseudoOptions)
    : m_address(std::move(address))
    , m_vendor(std::move(vendor))
    , m_product(std::move(product))
    , m_writesDVD(writesDVD)
    , m_pseudoOptions(pseudoOptions)
{}

QString DVDBurnDevice::displayName() const
{
    // "stdio:/tmp/disc.iso" shows as "disc.iso".
    if (isPseudoDrive())
        return QFileInfo(pseudoPath(m_address)).fileName();
    const QString name = QStringLiteral("%1 %2").arg(m_vendor, m_product).trimmed();
    // With vendor and product both empty, trimming removes the lone space and the address is shown
    // instead.
    return name.isEmpty() ? m_address : name;
}

bool DVDBurnDevice::isPseudoDrive() const
{
    return m_address.startsWith(pseudoPrefix);
}

QString DVDBurnDevice::pseudoDriveFile() const
{
    return isPseudoDrive() ? pseudoPath(m_address) : QString();
}

bool DVDBurnDevice::isValid() const
{
    if (!isPseudoDrive())
        return QFileInfo::exists(m_address);
    const QString path = pseudoPath(m_address);
    // The null drive has no file, so it never counts as present.
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    // A folder cannot stand in for a disc file.
    if (file.exists())
        return !file.isDir();
    // A file not made yet is fine as long as its folder exists, since the burn creates it.
    return file.absoluteDir().exists();
}

QList<DVDBurnDeviceRef> DVDBurnDevice::connectedDevices()
{
    QList<DVDBurnDeviceRef> devices;
    for (const Platterkit::detail::ScannedDrive &drive : Platterkit::detail::scanDrives())
        devices.append(std::make_shared<DVDBurnDevice>(
            drive.address, drive.vendor, drive.product, drive.writesDVD));
    for (const QString &address : Platterkit::detail::pseudoDrives()) {
        // Each registered pseudo-drive is asked before it is listed, so a held or slowed latch
        // stalls the scan here.
        Platterkit::detail::awaitDriveAnswer(address);
        if (DVDBurnDeviceRef device = pseudoDriveForAddress(address))
            devices.append(device);
    }
    return devices;
}

DVDBurnDeviceRef DVDBurnDevice::addPseudoDrive(const QString &filePath,
                                               const PseudoDriveOptions &options)
{
    // Making the path absolute means a relative and an absolute name of one file give one address,
    // hence one drive.
    const QString address = pseudoPrefix + QFileInfo(filePath).absoluteFilePath();
    Platterkit::detail::addPseudoDrive(
        address, {options.capacityBytes, options.writeOnce, options.answerLatch});
    // The device is read back from the registry rather than built from the options passed in.
    return pseudoDriveForAddress(address);
}

void DVDBurnDevice::removePseudoDrive(const QString &filePath)
{
    Platterkit::detail::removePseudoDrive(pseudoPrefix + QFileInfo(filePath).absoluteFilePath());
}

DVDBurnDeviceRef DVDBurnDevice::pseudoDriveForAddress(const QString &address)
{
    if (!address.startsWith(pseudoPrefix))
        return nullptr;
    // An empty path is libburn's null drive, which holds no disc and writes nothing.
    const bool writes = !pseudoPath(address).isEmpty();
    const Platterkit::detail::PseudoDriveMedia media
        = Platterkit::detail::pseudoDriveMedia(address);
    return std::make_shared<DVDBurnDevice>(
        address,
        QStringLiteral("Discwright"),
        QStringLiteral("Image file"),
        writes,
        PseudoDriveOptions{media.capacityBytes, media.writeOnce, media.answerLatch});
}
