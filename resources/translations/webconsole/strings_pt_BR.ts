<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>BetaDownloadsMenuController</name>
    <message>
        <source>%1 (%2% completed)</source>
        <translation>%1 (%2% concluído)</translation>
    </message>
    <message>
        <source>%1 (Canceled)</source>
        <translation>%1 (Cancelado)</translation>
    </message>
    <message>
        <source>%1 (Failed)</source>
        <translation>%1 (Falhou)</translation>
    </message>
    <message>
        <source>No downloads available yet</source>
        <translation>Nenhum download disponível ainda</translation>
    </message>
</context>
<context>
    <name>WebZeruvevView</name>
    <message>
        <source>Exit full screen</source>
        <translation>Sair da tela cheia</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Recortar</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Colar</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Avançar</translation>
    </message>
    <message>
        <source>Repair...</source>
        <translation>Reparar...</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Recarregar</translation>
    </message>
    <message>
        <source>Export logs...</source>
        <translation>Exportar logs...</translation>
    </message>
    <message>
        <source>Export diagnostic data...</source>
        <translation>Exportar dados de diagnóstico...</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Sobre</translation>
    </message>
    <message>
        <source>File Manager room ID: %1.

The ID was automatically copied to the clipboard.</source>
        <translation>ID da sala do gerenciador de arquivos: %1.

O ID foi copiado automaticamente para a área de transferência.</translation>
    </message>
    <message>
        <source>WebEngine Render Process terminated. Status: %1. ExitCode: %2.</source>
        <translation>Processo de renderização do WebEngine encerrado. Status: %1. Código de saída: %2.</translation>
    </message>
    <message>
        <source>WebEngine Render Process crashed. Please visit our support page for possible solutions: </source>
        <translation>O processo de renderização do WebEngine falhou. Visite nossa página de suporte para possíveis soluções: </translation>
    </message>
</context>
</TS>
