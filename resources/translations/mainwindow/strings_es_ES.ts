<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>MainWindow</name>
    <message>
        <source>Download started</source>
        <translation>Descarga iniciada</translation>
    </message>
    <message>
        <source>File will be saved at: %1.</source>
        <translation>El archivo se guardará en: %1.</translation>
    </message>
    <message>
        <source>Download finished</source>
        <translation>Descarga finalizada</translation>
    </message>
    <message>
        <source>File successfully downloaded: %1.</source>
        <translation>Archivo descargado correctamente: %1.</translation>
    </message>
    <message>
        <source>Session not created</source>
        <translation>No se creó la sesión</translation>
    </message>
    <message>
        <source>The console has no usable address for the sessions service.</source>
        <translation>La consola no tiene una dirección válida para el servicio de sesiones.</translation>
    </message>
    <message>
        <source>The sessions service did not accept the sign-in. Please try again in a moment.</source>
        <translation>El servicio de sesiones no aceptó el inicio de sesión. Vuelva a intentarlo en un momento.</translation>
    </message>
    <message>
        <source>The sessions service could not be reached: %1</source>
        <translation>No se pudo acceder al servicio de sesiones: %1</translation>
    </message>
    <message>
        <source>The answer of the sessions service could not be read.</source>
        <translation>No se pudo leer la respuesta del servicio de sesiones.</translation>
    </message>
    <message>
        <source>Signed out</source>
        <translation>Sesión cerrada</translation>
    </message>
    <message>
        <source>Your sign-in has expired. Please sign in again.</source>
        <translation>Su inicio de sesión ha caducado. Vuelva a iniciar sesión.</translation>
    </message>
    <message>
        <source>Session not ended</source>
        <translation>Sesión no finalizada</translation>
    </message>
    <message>
        <source>The console is not open.</source>
        <translation>La consola no está abierta.</translation>
    </message>
    <message>
        <source>No support session is active.</source>
        <translation>No hay ninguna sesión de soporte activa.</translation>
    </message>
    <message>
        <source>The console is not connected. Please try again once it has loaded.</source>
        <translation>La consola no está conectada. Vuelva a intentarlo cuando se haya cargado.</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>Error en la descarga</translation>
    </message>
    <message>
        <source>%1 was not downloaded: %2</source>
        <translation>%1 no se descargó: %2</translation>
    </message>
    <message>
        <source>Please sign in first, then create the session again.</source>
        <translation>Inicie sesión primero y, a continuación, vuelva a crear la sesión.</translation>
    </message>
    <message>
        <source>The link does not lead to the console&apos;s site.</source>
        <translation>El enlace no lleva al sitio de la consola.</translation>
    </message>
    <message>
        <source>The console does not open links from outside in it, even once you are signed in. Please sign in and find the page in the console.</source>
        <translation>La consola no abre enlaces externos en ella, ni siquiera con la sesión iniciada. Inicie sesión y busque la página en la consola.</translation>
    </message>
    <message>
        <source>The console is already open and does not open links from outside in it. Please find the page in the console.</source>
        <translation>La consola ya está abierta y no abre enlaces externos en ella. Busque la página en la consola.</translation>
    </message>
    <message>
        <source>Link not opened</source>
        <translation>Enlace no abierto</translation>
    </message>
    <message>
        <source>File not opened</source>
        <translation>Archivo no abierto</translation>
    </message>
    <message>
        <source>No program could open %1. It is saved in %2.</source>
        <translation>Ningún programa pudo abrir %1. Está guardado en %2.</translation>
    </message>
    <message>
        <source>Folder not shown</source>
        <translation>Carpeta no mostrada</translation>
    </message>
    <message>
        <source>No program could show the folder of %1. It is saved in %2.</source>
        <translation>Ningún programa pudo mostrar la carpeta de %1. Está guardado en %2.</translation>
    </message>
</context>
</TS>
