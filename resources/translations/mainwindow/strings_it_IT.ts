<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>MainWindow</name>
    <message>
        <source>Download started</source>
        <translation>Download avviato</translation>
    </message>
    <message>
        <source>File will be saved at: %1.</source>
        <translation>Il file verrà salvato in: %1.</translation>
    </message>
    <message>
        <source>Download finished</source>
        <translation>Download completato</translation>
    </message>
    <message>
        <source>File successfully downloaded: %1.</source>
        <translation>File scaricato correttamente: %1.</translation>
    </message>
    <message>
        <source>Session not created</source>
        <translation>Sessione non creata</translation>
    </message>
    <message>
        <source>The console has no usable address for the sessions service.</source>
        <translation>La console non ha un indirizzo utilizzabile per il servizio delle sessioni.</translation>
    </message>
    <message>
        <source>The sessions service did not accept the sign-in. Please try again in a moment.</source>
        <translation>Il servizio delle sessioni non ha accettato l&apos;accesso. Riprova tra un momento.</translation>
    </message>
    <message>
        <source>The sessions service could not be reached: %1</source>
        <translation>Impossibile raggiungere il servizio delle sessioni: %1</translation>
    </message>
    <message>
        <source>The answer of the sessions service could not be read.</source>
        <translation>Impossibile leggere la risposta del servizio delle sessioni.</translation>
    </message>
    <message>
        <source>Signed out</source>
        <translation>Disconnesso</translation>
    </message>
    <message>
        <source>Your sign-in has expired. Please sign in again.</source>
        <translation>Il tuo accesso è scaduto. Accedi di nuovo.</translation>
    </message>
    <message>
        <source>Session not ended</source>
        <translation>Sessione non terminata</translation>
    </message>
    <message>
        <source>The console is not open.</source>
        <translation>La console non è aperta.</translation>
    </message>
    <message>
        <source>No support session is active.</source>
        <translation>Nessuna sessione di assistenza è attiva.</translation>
    </message>
    <message>
        <source>The console is not connected. Please try again once it has loaded.</source>
        <translation>La console non è connessa. Riprova quando è stata caricata.</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>Download non riuscito</translation>
    </message>
    <message>
        <source>%1 was not downloaded: %2</source>
        <translation>%1 non è stato scaricato: %2</translation>
    </message>
    <message>
        <source>Please sign in first, then create the session again.</source>
        <translation>Accedi prima, quindi crea di nuovo la sessione.</translation>
    </message>
    <message>
        <source>The link does not lead to the console&apos;s site.</source>
        <translation>Il collegamento non porta al sito della console.</translation>
    </message>
    <message>
        <source>The console does not open links from outside in it, even once you are signed in. Please sign in and find the page in the console.</source>
        <translation>La console non apre collegamenti dall’esterno, nemmeno dopo l’accesso. Accedi e cerca la pagina nella console.</translation>
    </message>
    <message>
        <source>The console is already open and does not open links from outside in it. Please find the page in the console.</source>
        <translation>La console è già aperta e non vi apre collegamenti dall’esterno. Cerca la pagina nella console.</translation>
    </message>
    <message>
        <source>Link not opened</source>
        <translation>Collegamento non aperto</translation>
    </message>
    <message>
        <source>File not opened</source>
        <translation>File non aperto</translation>
    </message>
    <message>
        <source>No program could open %1. It is saved in %2.</source>
        <translation>Nessun programma è riuscito ad aprire %1. È salvato in %2.</translation>
    </message>
    <message>
        <source>Folder not shown</source>
        <translation>Cartella non mostrata</translation>
    </message>
    <message>
        <source>No program could show the folder of %1. It is saved in %2.</source>
        <translation>Nessun programma è riuscito a mostrare la cartella di %1. È salvato in %2.</translation>
    </message>
</context>
</TS>
