import QtQuick

import Quillmar

// Chooses the page from the application state: loading, setup or home (AppRouterState holds
// the rules and the maximise-once flag). A page's own state goes when it is replaced.
Item {
    id: appRouter

    objectName: "appRouter"

    required property ProviderScope providerScope
    property FilePicker filePicker: null
    readonly property alias routerState: routerState
    readonly property AppProvider provider: routerState.provider
    readonly property alias page: pageLoader.item
    // The question about a start directory's config.yaml while it is open (tests reach it).
    readonly property var consentDialog: dialogs.lastOpened

    // A config.yaml found in the start directory is used only once the user agrees; the answer
    // goes to the provider after the dialog has closed.
    function askConfigConsent() {
        const provider = appRouter.provider;
        const request = provider ? provider.configConsent : null;
        if (request === null || request === undefined || dialogs.openCount > 0)
            return;
        dialogs.show(consentComponent, {
            "configPath": request.path,
            "clusters": request.clusters,
            "defaultCluster": request.defaultCluster,
            "problem": request.problem
        }, function (agreed) {
            provider.answerConfigConsent(agreed === true);
        });
    }

    AppRouterState {
        id: routerState

        windowController: WindowController
    }

    Loader {
        id: pageLoader

        anchors.fill: parent
        sourceComponent: routerState.page === "home" ? homeComponent
                       : routerState.page === "setup" ? setupComponent : loadingComponent
    }

    // The pages reach the router's ids from their components. Not "bound" components: Qt 6.4's
    // Loader makes its item in a context of its own, where a bound component refuses to be made.
    // qmllint disable unqualified
    Component {
        id: loadingComponent

        LoadingPage {}
    }

    Component {
        id: setupComponent

        ConfigSetupScreen {
            router: routerState
            filePicker: appRouter.filePicker
        }
    }

    Component {
        id: homeComponent

        HomeScreen {
            provider: routerState.provider
            filePicker: appRouter.filePicker
        }
    }
    // qmllint enable unqualified

    DialogHost {
        id: dialogs
    }

    Component {
        id: consentComponent

        ConfigConsentDialog {}
    }

    Connections {
        target: appRouter.provider

        function onChanged() {
            appRouter.askConfigConsent();
        }
    }

    Component.onCompleted: {
        routerState.window = appRouter.Window.window;
        // The first request creates the provider and starts its first load, which may already
        // have come to the question.
        routerState.provider = providerScope.provider();
        askConfigConsent();
    }
}
