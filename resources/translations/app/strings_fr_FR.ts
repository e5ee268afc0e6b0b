<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>ApplicationServices</name>
    <message>
        <source>Invalid site URL detected, please check your settings.</source>
        <translation>URL de site non valide détectée, veuillez vérifier vos paramètres.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>The application data directory can&apos;t be created. Some functions might not work properly. Contact your IT department.</source>
        <translation>Impossible de créer le dossier de données de l&apos;application. Certaines fonctions risquent de ne pas fonctionner correctement. Contactez votre service informatique.</translation>
    </message>
    <message>
        <source>The update could not be started. Please try again later.</source>
        <translation>{'de_DE': 'Das Update konnte nicht gestartet werden. Bitte versuchen Sie es später erneut.', 'es_ES': 'No se ha podido iniciar la actualización. Vuelva a intentarlo más tarde.', 'fr_FR': 'La mise à jour n&apos;a pas pu être lancée. Veuillez réessayer plus tard.', 'it_IT': 'Impossibile avviare l&apos;aggiornamento. Riprova più tardi.', 'pt_BR': 'Não foi possível iniciar a atualização. Tente novamente mais tarde.'}</translation>
    </message>
    <message>
        <source>A newer version of the application is available. Do you want to download it now?</source>
        <translation>{'de_DE': 'Eine neuere Version der Anwendung ist verfügbar. Möchten Sie sie jetzt herunterladen?', 'es_ES': 'Hay una versión más reciente de la aplicación disponible. ¿Desea descargarla ahora?', 'fr_FR': 'Une version plus récente de l&apos;application est disponible. Voulez-vous la télécharger maintenant ?', 'it_IT': 'È disponibile una versione più recente dell&apos;applicazione. Vuoi scaricarla ora?', 'pt_BR': 'Uma versão mais recente do aplicativo está disponível. Deseja baixá-la agora?'}</translation>
    </message>
    <message>
        <source>New version available. To keep using the application, you need to update it to the latest version.</source>
        <translation>{'de_DE': 'Neue Version verfügbar. Um die Anwendung weiter zu verwenden, müssen Sie sie auf die neueste Version aktualisieren.', 'es_ES': 'Nueva versión disponible. Para seguir usando la aplicación, debe actualizarla a la última versión.', 'fr_FR': 'Nouvelle version disponible. Pour continuer à utiliser l&apos;application, vous devez la mettre à jour vers la dernière version.', 'it_IT': 'Nuova versione disponibile. Per continuare a usare l&apos;applicazione, devi aggiornarla all&apos;ultima versione.', 'pt_BR': 'Nova versão disponível. Para continuar usando o aplicativo, você precisa atualizá-lo para a versão mais recente.'}</translation>
    </message>
    <message>
        <source>Update now</source>
        <translation>{'de_DE': 'Jetzt aktualisieren', 'es_ES': 'Actualizar ahora', 'fr_FR': 'Mettre à jour maintenant', 'it_IT': 'Aggiorna ora', 'pt_BR': 'Atualizar agora'}</translation>
    </message>
    <message>
        <source>Update on close</source>
        <translation>{'de_DE': 'Beim Schließen aktualisieren', 'es_ES': 'Actualizar al cerrar', 'fr_FR': 'Mettre à jour à la fermeture', 'it_IT': 'Aggiorna alla chiusura', 'pt_BR': 'Atualizar ao fechar'}</translation>
    </message>
</context>
<context>
    <name>Utils</name>
    <message>
        <source>GB</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>Ko</translation>
    </message>
    <message>
        <source>B</source>
        <translation>o</translation>
    </message>
</context>
</TS>
