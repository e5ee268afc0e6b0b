<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>LoginOrchestrator</name>
    <message>
        <source>Authentication complete</source>
        <translation>Autenticación completada</translation>
    </message>
    <message>
        <source>You may now close this window.</source>
        <translation>Ya puede cerrar esta ventana.</translation>
    </message>
    <message>
        <source>What&apos;s new in the Vantorel Pellar Ridivav Technician Zeruvev</source>
        <translation>Novedades de Vantorel Pellar Ridivav Technician Zeruvev</translation>
    </message>
    <message>
        <source>© %1 Vantorel Pellar. All rights reserved.</source>
        <translation>© %1 Vantorel Pellar. Todos los derechos reservados.</translation>
    </message>
    <message>
        <source>This is not the sign-in reply the console is waiting for. Return to the console and sign in again.</source>
        <translation>Esta no es la respuesta de inicio de sesión que espera la consola. Vuelva a la consola e inicie sesión de nuevo.</translation>
    </message>
    <message>
        <source>The sign-in was not completed. Return to the console and sign in again.</source>
        <translation>No se completó el inicio de sesión. Vuelva a la consola e inicie sesión de nuevo.</translation>
    </message>
</context>
</TS>
