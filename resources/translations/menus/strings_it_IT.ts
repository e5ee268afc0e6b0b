<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>QObject</name>
    <message>
        <source>About %1</source>
        <translation>Informazioni su %1</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Preferenze...</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>Verifica aggiornamenti</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Guida</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>View unattended devices</source>
        <translation>Visualizza dispositivi non presidiati</translation>
    </message>
    <message>
        <source>Repair...</source>
        <translation>Ripara...</translation>
    </message>
    <message>
        <source>Quit %1</source>
        <translation>Esci da %1</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Taglia</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copia</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Incolla</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Seleziona tutto</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Cerca</translation>
    </message>
    <message>
        <source>Create new session</source>
        <translation>Crea nuova sessione</translation>
    </message>
    <message>
        <source>Create new Camera share session</source>
        <translation>Crea nuova sessione di condivisione fotocamera</translation>
    </message>
    <message>
        <source>Join session</source>
        <translation>Partecipa alla sessione</translation>
    </message>
    <message>
        <source>Invite agent</source>
        <translation>Invita agente</translation>
    </message>
    <message>
        <source>Transfer session</source>
        <translation>Trasferisci sessione</translation>
    </message>
    <message>
        <source>End session</source>
        <translation>Termina sessione</translation>
    </message>
    <message>
        <source>Go to Support home</source>
        <translation>Vai alla home del supporto</translation>
    </message>
    <message>
        <source>Toggle clipboard sync</source>
        <translation>Attiva/disattiva sincronizzazione appunti</translation>
    </message>
    <message>
        <source>Switch monitor</source>
        <translation>Cambia monitor</translation>
    </message>
    <message>
        <source>Add device</source>
        <translation>Aggiungi dispositivo</translation>
    </message>
    <message>
        <source>Turn on admin mode</source>
        <translation>Attiva modalità amministratore</translation>
    </message>
    <message>
        <source>Reboot device</source>
        <translation>Riavvia dispositivo</translation>
    </message>
    <message>
        <source>Send file</source>
        <translation>Invia file</translation>
    </message>
    <message>
        <source>Create snapshot</source>
        <translation>Crea istantanea</translation>
    </message>
    <message>
        <source>Share your screen</source>
        <translation>Condividi lo schermo</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>File browser</source>
        <translation>Esplora file</translation>
    </message>
    <message>
        <source>Device info</source>
        <translation>Informazioni dispositivo</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Zeruvev dashboard</source>
        <translation>Dashboard di Zeruvev</translation>
    </message>
    <message>
        <source>Unattended devices</source>
        <translation>Dispositivi non presidiati</translation>
    </message>
    <message>
        <source>Go to downloads folder</source>
        <translation>Vai alla cartella dei download</translation>
    </message>
    <message>
        <source>Actual size</source>
        <translation>Dimensioni effettive</translation>
    </message>
    <message>
        <source>Scale to fit</source>
        <translation>Adatta alla finestra</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Aumenta zoom</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Riduci zoom</translation>
    </message>
    <message>
        <source>Toggle full screen mode</source>
        <translation>Attiva/disattiva schermo intero</translation>
    </message>
    <message>
        <source>Go to Devices</source>
        <translation>Vai a Dispositivi</translation>
    </message>
    <message>
        <source>Go to Support</source>
        <translation>Vai a Supporto</translation>
    </message>
    <message>
        <source>Go to Helpdesk</source>
        <translation>Vai a Helpdesk</translation>
    </message>
    <message>
        <source>Go to Reporting</source>
        <translation>Vai a Report</translation>
    </message>
    <message>
        <source>Telemetry Browser</source>
        <translation>Browser telemetria</translation>
    </message>
    <message>
        <source>Initiate OAuth login</source>
        <translation>Avvia accesso OAuth</translation>
    </message>
    <message>
        <source>Reconnecting</source>
        <translation>Riconnessione</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Inattiva</translation>
    </message>
    <message>
        <source>Creating session</source>
        <translation>Creazione sessione</translation>
    </message>
    <message>
        <source>In session</source>
        <translation>In sessione</translation>
    </message>
    <message>
        <source>Remote control</source>
        <translation>Controllo remoto</translation>
    </message>
    <message>
        <source>Remote view</source>
        <translation>Visualizzazione remota</translation>
    </message>
    <message>
        <source>Session moved</source>
        <translation>Sessione spostata</translation>
    </message>
    <message>
        <source>Session transferred</source>
        <translation>Sessione trasferita</translation>
    </message>
    <message>
        <source>Wrap-up session</source>
        <translation>Chiusura sessione</translation>
    </message>
    <message>
        <source>Session ended</source>
        <translation>Sessione terminata</translation>
    </message>
    <message>
        <source>Session report</source>
        <translation>Report della sessione</translation>
    </message>
    <message>
        <source>Agent screen share</source>
        <translation>Condivisione schermo dell'agente</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>Cliente</translation>
    </message>
    <message>
        <source>Zeruvev</source>
        <translation>Zeruvev</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Caricamento...</translation>
    </message>
</context>
<context>
    <name>SessionMenuController</name>
    <message>
        <source>%1 Session (%2)</source>
        <translation>Sessione %1 (%2)</translation>
    </message>
    <message>
        <source>%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>%1 Session</source>
        <translation>Sessione %1</translation>
    </message>
</context>
<context>
    <name>SystemMenuController</name>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifica</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>Sessione</translation>
    </message>
    <message>
        <source>Tools</source>
        <translation>Strumenti</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Visualizza</translation>
    </message>
    <message>
        <source>Downloads</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Developer</source>
        <translation>Sviluppatore</translation>
    </message>
</context>
</TS>
