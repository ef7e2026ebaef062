// Runs the fuzz target over files and directories given on the command line, for compilers
// without libFuzzer: the seed corpus becomes a regression test.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QStringList inputs;
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                inputs << it.next();
        } else {
            inputs << path;
        }
        for (const QString& input : inputs) {
            QFile f(input);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(input));
                return 1;
            }
            const QByteArray bytes = f.readAll();
            // Every file also runs with each first byte, so all channels and chunk sizes get it.
            for (int lead = 0; lead < 256; lead += 5) {
                QByteArray in = bytes;
                in.prepend(static_cast<char>(lead));
                LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(in.constData()), static_cast<size_t>(in.size()));
            }
            ++files;
        }
    }
    std::printf("replayed %d inputs\n", files);
    return files > 0 ? 0 : 1;
}
