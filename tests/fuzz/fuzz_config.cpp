// config.yaml as the user may have left it: any bytes. Loading the file and parsing its bytes
// agree; either succeeds with clusters that have a name and a path, or fails with the load message
// and an empty config, and the file is never changed. A successful load written back and read again
// gives the same config.

#include "fuzz_check.h"

#include "services/config_service.h"
#include "task_runner.h"
#include "utils/exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

QTemporaryDir *workDir = nullptr;

QString configPath() {
    return workDir->filePath(QStringLiteral("config.yaml"));
}

void writeConfig(const QByteArray &bytes) {
    QFile file(configPath());
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

QByteArray readConfig() {
    QFile file(configPath());
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

std::unique_ptr<ConfigService> makeService() {
    // Started in the documents directory, which holds the file under test: the user's own file,
    // read without a question.
    return std::make_unique<ConfigService>([] { return workDir->path(); },
                                           [] { return workDir->path(); });
}

// The failure text of initialize(), or nothing when it succeeded.
std::optional<QString> load(ConfigService &service) {
    try {
        quillmar::test::runTask(service.initialize());
        return std::nullopt;
    } catch (const Exception &e) {
        return e.message();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    static int argc = 1;
    static char name[] = "fuzz_config";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives as long as the process
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    workDir = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    writeConfig(input);

    // The bytes alone, without the file system.
    std::optional<AppConfig> parsed;
    std::optional<QString> parseFailure;
    try {
        // Relative kubeconfig paths are read against the file's directory.
        parsed =
            ConfigService::withPathsResolved(ConfigService::parseConfig(input), workDir->path());
    } catch (const Exception &e) {
        parseFailure = e.toString();
    }

    const auto service = makeService();
    const std::optional<QString> failure = load(*service);
    // Loading the file reports what parsing its bytes reports.
    FUZZ_CHECK(failure.has_value() == parseFailure.has_value());
    if (failure)
        FUZZ_CHECK(*failure == QStringLiteral("Failed to load configuration: ") + *parseFailure);
    else
        FUZZ_CHECK(*service->config() == *parsed);
    FUZZ_CHECK(service->config().has_value());
    FUZZ_CHECK(service->configPath() == configPath());
    FUZZ_CHECK(readConfig() == input);
    if (failure) {
        FUZZ_CHECK(failure->startsWith(QStringLiteral("Failed to load configuration: ")));
        FUZZ_CHECK(*service->config() == AppConfig{});
        return 0;
    }

    const AppConfig loaded = *service->config();
    for (const KubeConfig &config : loaded.kubeConfigs) {
        FUZZ_CHECK(!config.name.isEmpty());
        FUZZ_CHECK(!config.path.isEmpty());
    }

    // What the app writes back must read back unchanged, whatever the names and paths hold.
    try {
        quillmar::test::runTask(service->saveConfig(loaded));
    } catch (const Exception &e) {
        std::fprintf(stderr, "save failed: %s\n", e.what());
        FUZZ_CHECK(false);
    }
    const auto reread = makeService();
    const std::optional<QString> rereadFailure = load(*reread);
    if (rereadFailure)
        std::fprintf(stderr, "reload failed: %s\n", qPrintable(*rereadFailure));
    FUZZ_CHECK(!rereadFailure);
    FUZZ_CHECK(*reread->config() == loaded);
    return 0;
}
