<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>HostKeyCombinationsModel</name>
    <message>
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>&lt;none&gt;</source>
        <translation>&lt;nenhum&gt;</translation>
    </message>
    <message>
        <source>Double click to edit

Current: %1
Default: %2</source>
        <translation>Clique duas vezes para editar

Atual: %1
Padrão: %2</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>Atalho</translation>
    </message>
</context>
</TS>
