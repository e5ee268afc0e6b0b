<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>LoadingWidgetVindle</name>
    <message>
        <source>Loading application...</source>
        <translation>Caricamento dell’applicazione...</translation>
    </message>
    <message>
        <source>Creating session...</source>
        <translation>Creazione della sessione...</translation>
    </message>
</context>
<context>
    <name>LoadingWidgetXQZ</name>
    <message>
        <source>Loading application...</source>
        <translation>Caricamento dell’applicazione...</translation>
    </message>
    <message>
        <source>Creating session...</source>
        <translation>Creazione della sessione...</translation>
    </message>
</context>
<context>
    <name>LoginWidget</name>
    <message>
        <source>You are not signed in to the desktop console.</source>
        <translation>Non hai eseguito l’accesso alla console desktop.</translation>
    </message>
    <message>
        <source>Something went wrong. Try again.</source>
        <translation>Si è verificato un problema. Riprova.</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Accedi</translation>
    </message>
    <message>
        <source>You are not signed in to the Ridivav Zeruvev.</source>
        <translation>Non hai eseguito l’accesso a Ridivav Zeruvev.</translation>
    </message>
</context>
<context>
    <name>ProxyCredentialsDialog</name>
    <message>
        <source>Enter proxy credentials</source>
        <translation>Inserisci le credenziali del proxy</translation>
    </message>
    <message>
        <source>Enter your user name and password for the proxy server: %1:%2 (%3).</source>
        <translation>Inserisci nome utente e password per il server proxy: %1:%2 (%3).</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Utente:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>This session is active. Do you want to close the tab, or just end the session and keep the tab open?</source>
        <translation>Questa sessione è attiva. Vuoi chiudere la scheda o terminare solo la sessione e lasciare la scheda aperta?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>End session and Close tab</source>
        <translation>Termina sessione e chiudi scheda</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Termina sessione</translation>
    </message>
</context>
<context>
    <name>ScreenChoosingDialog</name>
    <message>
        <source>Choose screen to share</source>
        <translation>Scegli lo schermo da condividere</translation>
    </message>
    <message>
        <source>Select the screen you want to share with the end-user.</source>
        <translation>Seleziona lo schermo che vuoi condividere con l&apos;utente finale.</translation>
    </message>
    <message>
        <source>Available Screens</source>
        <translation>Schermi disponibili</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Condividi</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
</context>
<context>
    <name>SideBarSwitcherWidget</name>
    <message>
        <source>Sessions</source>
        <translation>Sessioni</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Download</translation>
    </message>
</context>
<context>
    <name>StyledMessageWidget</name>
    <message>
        <source>Looks like there is something wrong with your network connection. Please check your network and try again.</source>
        <translation>Sembra che ci sia un problema con la connessione di rete. Controlla la rete e riprova.</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Riprova</translation>
    </message>
</context>
</TS>
