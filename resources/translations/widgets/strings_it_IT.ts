<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>AboutDialog</name>
    <message>
        <source>About</source>
        <translation>Informazioni</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Versione: %1</translation>
    </message>
    <message>
        <source>© %1 %2. All rights reserved.</source>
        <translation>© %1 %2. Tutti i diritti riservati.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>DeveloperSettingsDialog</name>
    <message>
        <source>Environment</source>
        <translation>Ambiente</translation>
    </message>
    <message>
        <source>Production</source>
        <translation>Produzione</translation>
    </message>
    <message>
        <source>Stage</source>
        <translation>Staging</translation>
    </message>
    <message>
        <source>Development</source>
        <translation>Sviluppo</translation>
    </message>
    <message>
        <source>Integration</source>
        <translation>Integrazione</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personalizzato</translation>
    </message>
    <message>
        <source>Site:</source>
        <translation>Sito:</translation>
    </message>
    <message>
        <source>Sessions backend:</source>
        <translation>Backend delle sessioni:</translation>
    </message>
    <message>
        <source>Dorrick:</source>
        <translation>Dorrick:</translation>
    </message>
    <message>
        <source>pellar</source>
        <translation>pellar</translation>
    </message>
    <message>
        <source>Save/restore geometry on exit/startup</source>
        <translation>Salva/ripristina la geometria all&apos;uscita/all&apos;avvio</translation>
    </message>
    <message>
        <source>Main Window:</source>
        <translation>Finestra principale:</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Altro</translation>
    </message>
    <message>
        <source>AccessToken:</source>
        <translation>Token di accesso:</translation>
    </message>
</context>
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
    <message>
        <source>The proxy server refused the user name or password. Enter them again.</source>
        <translation>Il server proxy ha rifiutato il nome utente o la password. Inseriscili di nuovo.</translation>
    </message>
</context>
<context>
    <name>PellarAboutDialog</name>
    <message>
        <source>About</source>
        <translation>Informazioni</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>Versione: %1</translation>
    </message>
    <message>
        <source>Third-party licenses</source>
        <translation>Licenze di terze parti</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>© %1 %2. All rights reserved.</source>
        <translation>© %1 %2. Tutti i diritti riservati.</translation>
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
    <name>SettingsDialog</name>
    <message>
        <source>Toggle chat window</source>
        <translation>Mostra/nascondi finestra chat</translation>
    </message>
    <message>
        <source>FullScreen on/off</source>
        <translation>Schermo intero sì/no</translation>
    </message>
    <message>
        <source>Take snapshot</source>
        <translation>Acquisisci istantanea</translation>
    </message>
    <message>
        <source>Send Ctrl+Alt+Del</source>
        <translation>Invia Ctrl+Alt+Canc</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Termina sessione</translation>
    </message>
    <message>
        <source>Quality indicator</source>
        <translation>Indicatore di qualità</translation>
    </message>
    <message>
        <source>English (US)</source>
        <translation>Inglese (USA)</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Tedesco</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spagnolo</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Francese</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>Brazilian Portuguese</source>
        <translation>Portoghese brasiliano</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Preferenze</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Generale</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Tastiera</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Accedi</translation>
    </message>
    <message>
        <source>Signed in as:</source>
        <translation>Accesso eseguito come:</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Downloads folder:</source>
        <translation>Cartella dei download:</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Sfoglia</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Lingua</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Tema</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Chiaro</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Scuro</translation>
    </message>
    <message>
        <source>Keyboard layout</source>
        <translation>Layout di tastiera</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Locale</translation>
    </message>
    <message>
        <source>Remote</source>
        <translation>Remoto</translation>
    </message>
    <message>
        <source>Host Key</source>
        <translation>Tasto host</translation>
    </message>
    <message>
        <source>Add host key combination to release focus from remote computer back to the local machine.</source>
        <translation>Aggiungere una combinazione del tasto host per riportare lo stato attivo dal computer remoto al computer locale.</translation>
    </message>
    <message>
        <source>Host key combination:</source>
        <translation>Combinazione del tasto host:</translation>
    </message>
    <message>
        <source>Disable host key</source>
        <translation>Disattiva il tasto host</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Ripristina</translation>
    </message>
    <message>
        <source>Reset host key to default value</source>
        <translation>Ripristina il valore predefinito del tasto host</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Disattivato</translation>
    </message>
    <message>
        <source>Delete shortcut</source>
        <translation>Elimina scorciatoia</translation>
    </message>
    <message>
        <source>Reset shortcut to default value</source>
        <translation>Ripristina il valore predefinito della scorciatoia</translation>
    </message>
    <message>
        <source>Select folder</source>
        <translation>Seleziona cartella</translation>
    </message>
    <message>
        <source>%1 is already the shortcut of &quot;%2&quot;.</source>
        <translation>%1 è già la scorciatoia di «%2».</translation>
    </message>
    <message>
        <source>%1 cannot be written. Choose a folder where files can be saved.</source>
        <translation>Impossibile scrivere in %1. Scegli una cartella in cui sia possibile salvare i file.</translation>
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
    <message>
        <source>Signing in to the proxy server was cancelled. The proxy server requires a user name and password: try again to enter them.</source>
        <translation>L&apos;accesso al server proxy è stato annullato. Il server proxy richiede un nome utente e una password: riprova per inserirli.</translation>
    </message>
    <message>
        <source>The server refused the connection. It may be down or restarting: please try again later.</source>
        <translation>Il server ha rifiutato la connessione. Potrebbe essere inattivo o in fase di riavvio: riprova più tardi.</translation>
    </message>
    <message>
        <source>The server answered with an error (HTTP status %1). It may be having problems: please try again later.</source>
        <translation>Il server ha risposto con un errore (stato HTTP %1). Potrebbe avere dei problemi: riprova più tardi.</translation>
    </message>
</context>
<context>
    <name>ThirdPartyLicensesDialog</name>
    <message>
        <source>Third-party licenses</source>
        <translation>Licenze di terze parti</translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation>Informazioni su Qt</translation>
    </message>
</context>
<context>
    <name>RepairController</name>
    <message>
        <source>Repair</source>
        <translation>Riparazione</translation>
    </message>
    <message>
        <source>Repairing will attempt to resolve unexpected issues and reload the Ridivav Zeruvev. You&apos;ll have to sign in again after a hard repair. Running support sessions can be affected.</source>
        <translation>La riparazione tenterà di risolvere problemi imprevisti e ricaricherà Ridivav Zeruvev. Dopo una riparazione completa dovrai accedere di nuovo. Le sessioni di assistenza in corso potrebbero risentirne.</translation>
    </message>
    <message>
        <source>Soft repair</source>
        <translation>Riparazione leggera</translation>
    </message>
    <message>
        <source>Hard repair</source>
        <translation>Riparazione completa</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>Close notice</source>
        <translation>Chiudi avviso</translation>
    </message>
</context>
</TS>
