<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT">
<context>
    <name>HostKeyCombinationsModel</name>
    <message>
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>&lt;none&gt;</source>
        <translation>&lt;nessuno&gt;</translation>
    </message>
    <message>
        <source>Double click to edit

Current: %1
Default: %2</source>
        <translation>Fare doppio clic per modificare

Attuale: %1
Predefinito: %2</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>Scorciatoia</translation>
    </message>
</context>
</TS>
