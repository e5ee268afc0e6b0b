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
<context>
    <name>PrintDialog</name>
    <message>
        <source>Print</source>
        <translation>Imprimir</translation>
    </message>
    <message>
        <source>0 pages</source>
        <translation>0 páginas</translation>
    </message>
    <message>
        <source>Destination</source>
        <translation>Destino</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Páginas</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Todas</translation>
    </message>
    <message>
        <source>Even</source>
        <translation>Pares</translation>
    </message>
    <message>
        <source>Odd</source>
        <translation>Ímpares</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personalizado</translation>
    </message>
    <message>
        <source>e.g. 2-6, 9, 12-16</source>
        <translation>p. ex. 2-6, 9, 12-16</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Aplicar</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Resolução</translation>
    </message>
    <message>
        <source>dpi</source>
        <translation>dpi</translation>
    </message>
    <message>
        <source>Page setup</source>
        <translation>Configurar página</translation>
    </message>
    <message>
        <source>Save to PDF</source>
        <translation>Salvar como PDF</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
    <message>
        <source>page</source>
        <translation>página</translation>
    </message>
    <message>
        <source>pages</source>
        <translation>páginas</translation>
    </message>
    <message>
        <source>Rendering page %1 (%2 of %3)</source>
        <translation>Processando a página %1 (%2 de %3)</translation>
    </message>
    <message>
        <source>Printing...</source>
        <translation>Imprimindo...</translation>
    </message>
    <message>
        <source>Printing failed</source>
        <translation>Falha na impressão</translation>
    </message>
</context>
<context>
    <name>PrintDialogProgressOverlay</name>
    <message>
        <source>Generating preview...</source>
        <translation>Gerando visualização...</translation>
    </message>
</context>
<context>
    <name>WebZeruvevView</name>
    <message>
        <source>Save to PDF</source>
        <translation>Salvar como PDF</translation>
    </message>
    <message>
        <source>Failed to save PDF at the selected location</source>
        <translation>Não foi possível salvar o PDF no local selecionado</translation>
    </message>
</context>
<context>
    <name>PdfRenderWorker</name>
    <message>
        <source>The printer could not be opened.</source>
        <translation>Não foi possível abrir a impressora.</translation>
    </message>
</context>
<context>
    <name>DownloadController</name>
    <message>
        <source>The downloads folder %1 cannot be written. Choose another one in Preferences.</source>
        <translation>Não é possível gravar na pasta de downloads %1. Escolha outra em Preferências.</translation>
    </message>
    <message>
        <source>The connection broke off before the whole file arrived.</source>
        <translation>A conexão caiu antes que o arquivo inteiro chegasse.</translation>
    </message>
    <message>
        <source>The download was interrupted (reason %1).</source>
        <translation>O download foi interrompido (motivo %1).</translation>
    </message>
</context>
</TS>
