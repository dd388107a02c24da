-- Foreign keys, added once every table exists. A delete that one of them
-- refuses is reported by the screens with the constraint's name.

DO $$
BEGIN
    -- Layout
    PERFORM pg_temp.add_fk('areas', 'FK_AREAS_1', 'BUILDINGID', 'buildings', 'BUILDINGID');
    PERFORM pg_temp.add_fk('areas_targetareas', 'FK_AREAS_TARGETAREAS_1', 'AREAID', 'areas', 'AREAID');
    PERFORM pg_temp.add_fk('areas_targetareas', 'FK_AREAS_TARGETAREAS_2', 'TARGETAREAID', 'areas', 'AREAID');
    PERFORM pg_temp.add_fk('bins', 'FK_BINS1', 'AREAID', 'areas', 'AREAID');
    PERFORM pg_temp.add_fk('bins', 'FK_BINS2', 'STATUSID', 'status', 'STATUSID');
    PERFORM pg_temp.add_fk('bins', 'FK_BINS4', 'STKMETHODID', 'stocktakemethod', 'STKMETHODID');
    PERFORM pg_temp.add_fk('bins_history', 'FK_BINS_HISTORY_1', 'BINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('zone_areas', 'FK_ZONE_AREAS_1', 'ZONEID', 'zones', 'ZONEID');
    PERFORM pg_temp.add_fk('zone_areas', 'FK_ZONE_AREAS_2', 'AREAID', 'areas', 'AREAID');

    -- Products and items
    PERFORM pg_temp.add_fk('productbarcodes', 'FK_PRODUCTBARCODES_1', 'PRODUCTID', 'productmaster', 'PRODUCTID');
    PERFORM pg_temp.add_fk('productboms', 'FK_PRODUCTBOMS_1', 'PARENTPID', 'productmaster', 'PRODUCTID');
    PERFORM pg_temp.add_fk('productboms', 'FK_PRODUCTBOMS_2', 'CHILDPID', 'productmaster', 'PRODUCTID');
    PERFORM pg_temp.add_fk('productareas', 'FK_PRODUCTAREAS_1', 'PRODUCTID', 'productmaster', 'PRODUCTID');
    PERFORM pg_temp.add_fk('productareas', 'FK_PRODUCTAREAS_2', 'AREAID', 'areas', 'AREAID');
    PERFORM pg_temp.add_fk('items', 'FK_ITEMS_1', 'PRODUCTID', 'productmaster', 'PRODUCTID');
    PERFORM pg_temp.add_fk('items', 'FK_ITEMS_2', 'CUSTOMERID', 'customers', 'CUSTOMERID');
    PERFORM pg_temp.add_fk('itemdimratio', 'FK_ITEMDIMRATIO_1', 'ITEMID', 'items', 'ITEMID');
    PERFORM pg_temp.add_fk('itemdimratio', 'FK_ITEMDIMRATIO_2', 'DIMID', 'dimensions', 'DIMENSIONID');
    PERFORM pg_temp.add_fk('itemdimratio_history', 'FK_ITEMDIMRATIO_HISTORY_1', 'TRANUID', 'sysusers', 'UID');
    PERFORM pg_temp.add_fk('itemdimratio_history', 'FK_ITEMDIMRATIO_HISTORY_2', 'ITEMID', 'items', 'ITEMID');
    PERFORM pg_temp.add_fk('itemdimratio_history', 'FK_ITEMDIMRATIO_HISTORY_3', 'DIMID', 'dimensions', 'DIMENSIONID');
    PERFORM pg_temp.add_fk('ratios_items', 'FK_RATIOS_ITEMS_1', 'RATIOID', 'ratios', 'RATIOID');
    PERFORM pg_temp.add_fk('ratios_items', 'FK_RATIOS_ITEMS_2', 'ITEMID', 'items', 'ITEMID');

    -- Parties
    PERFORM pg_temp.add_fk('customers', 'FK_CUSTOMERS_1', 'CLIENTID', 'clients', 'CLIENTID');
    PERFORM pg_temp.add_fk('sysusers_clients', 'FK_SYSUSERS_CLIENTS_2', 'CLIENTID', 'clients', 'CLIENTID');
    PERFORM pg_temp.add_fk('orderheader', 'FK_ORDERHEADER_CLIENTS', 'CLIENTID', 'clients', 'CLIENTID');
    PERFORM pg_temp.add_fk('poheader', 'FK_POHEADER_CLIENTS', 'CLIENTID', 'clients', 'CLIENTID');
    PERFORM pg_temp.add_fk('asnheader', 'FK_ASNHEADER_CLIENTS', 'CLIENTID', 'clients', 'CLIENTID');
    PERFORM pg_temp.add_fk('customer_buildings', 'FK_CUSTOMER_BUILDINGS_1', 'CUSTOMERID', 'customers', 'CUSTOMERID');
    PERFORM pg_temp.add_fk('accounts', 'FK_ACCOUNTS_1', 'CUSTOMERID', 'customers', 'CUSTOMERID');
    PERFORM pg_temp.add_fk('accounts', 'FK_ACCOUNTS_2', 'ACCOUNTTYPEID', 'accounttypes', 'ACCOUNTTYPEID');
    PERFORM pg_temp.add_fk('customer_references', 'FK_CUSTOMER_REFERENCES_1', 'CUSTOMERID', 'customers', 'CUSTOMERID');
    PERFORM pg_temp.add_fk('locationclients', 'FK_LOCATIONCLIENTS_1', 'LOCATIONID', 'locations', 'LOCATIONID');
    PERFORM pg_temp.add_fk('locationclients', 'FK_LOCATIONCLIENTS_2', 'CLIENTID', 'clients', 'CLIENTID');
    PERFORM pg_temp.add_fk('locationclients', 'FK_LOCATIONCLIENTS_3', 'UNPACKBINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('locationclients', 'FK_LOCATIONCLIENTS_4', 'SHIPMENTBINID', 'bins', 'BINID');

    -- Couriers
    PERFORM pg_temp.add_fk('couriers', 'FK_COURIERS_1', 'BINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('courierregions', 'FK_COURIERREGIONS_1', 'COURIERID', 'couriers', 'COURIERID');
    PERFORM pg_temp.add_fk('courierlocations', 'FK_COURIERLOCATIONS_1', 'COURIERID', 'couriers', 'COURIERID');
    PERFORM pg_temp.add_fk('courierlocations', 'FK_COURIERLOCATIONS_2', 'COURIERREGIONID', 'courierregions', 'COURIERREGIONID');
    PERFORM pg_temp.add_fk('courier_region_servicelevels', 'FK_COURIER_REGION_SL_1', 'REGIONID', 'courierregions', 'COURIERREGIONID');
    PERFORM pg_temp.add_fk('courier_region_servicelevels', 'FK_COURIER_REGION_SL_2', 'TOREGIONID', 'courierregions', 'COURIERREGIONID');
    PERFORM pg_temp.add_fk('courier_region_servicelevels', 'FK_COURIER_REGION_SL_3', 'SERVICELEVELID', 'servicelevels', 'SERVICELEVELID');
    PERFORM pg_temp.add_fk('shipmenthubs', 'FK_SHIPMENTHUBS_1', 'BINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('shipmenthub_locations', 'FK_SHIPMENTHUB_LOCATIONS_1', 'SHIPMENTHUBID', 'shipmenthubs', 'SHIPMENTHUBID');
    PERFORM pg_temp.add_fk('shipmenthub_locations', 'FK_SHIPMENTHUB_LOCATIONS_2', 'LOCATIONID', 'locations', 'LOCATIONID');

    -- Reference tables and workstations
    PERFORM pg_temp.add_fk('reason_categories', 'FK_REASONID', 'REASONID', 'reasons', 'REASONID');
    PERFORM pg_temp.add_fk('reason_categories', 'FK_CATEGORYID', 'CATEGORYID', 'reasoncategories', 'CATEGORYID');
    PERFORM pg_temp.add_fk('palletrules', 'FK_PALLETRULES_1', 'CREATEUID', 'sysusers', 'UID');
    PERFORM pg_temp.add_fk('hurules', 'FK_HURULES_1', 'CREATEUID', 'sysusers', 'UID');
    PERFORM pg_temp.add_fk('touchscreensettings', 'FK_TOUCHSCREENSETTINGS_1', 'RECEIVINGBINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('touchscreensettings', 'FK_TOUCHSCREENSETTINGS_2', 'SPLITTINGBINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('touchscreensettings', 'FK_TOUCHSCREENSETTINGS_3', 'PACKINGAREAID', 'areas', 'AREAID');
    PERFORM pg_temp.add_fk('touchscreensettings', 'FK_TOUCHSCREENSETTINGS_4', 'PACKINGBINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('touchscreensettings', 'FK_TOUCHSCREENSETTINGS_5', 'DEFAULTRECEIVINGBINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('touchscreensettings', 'FK_TOUCHSCREENSETTINGS_6', 'CREATEUID', 'sysusers', 'UID');
    PERFORM pg_temp.add_fk('touchscreensettings', 'FK_TOUCHSCREENSETTINGS_7', 'DEFAULTRECEIVEDPALLETBINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('touchscreensettings', 'FK_TOUCHSCREENSETTINGS_8', 'DEFAULTDESTINATIONWASTEBINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('touchscreensettings', 'FK_TOUCHSCREENSETTINGS_9', 'DEFAULTCHECKEDBINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('touchscreensettings', 'FK_TOUCHSCREENSETTINGS_10', 'DEFAULTERRORBINID', 'bins', 'BINID');

    -- Stock
    PERFORM pg_temp.add_fk('huheader', 'FK_HUHEADER_1', 'BINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('huheader', 'FK_HUHEADER_2', 'HUTYPEID', 'hutypes', 'HUTYPEID');
    PERFORM pg_temp.add_fk('huheader', 'FK_HUHEADER_8', 'SERVICELEVELID', 'servicelevels', 'SERVICELEVELID');
    PERFORM pg_temp.add_fk('huline', 'FK_HULINE_1', 'HUID', 'huheader', 'HUID');
    PERFORM pg_temp.add_fk('huline', 'FK_HULINE_ITEMS', 'ITEMID', 'items', 'ITEMID');
    PERFORM pg_temp.add_fk('huroute', 'FK_HUROUTE_BINS', 'BINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('huroutearchive', 'FK_HUROUTEARCHIVE_1', 'AREAID', 'areas', 'AREAID');
    PERFORM pg_temp.add_fk('huroutearchive', 'FK_HUROUTEARCHIVE_2', 'BUILDINGID', 'buildings', 'BUILDINGID');
    PERFORM pg_temp.add_fk('huroutearchive', 'FK_HUROUTEARCHIVE_3', 'BINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('huroutearchive', 'FK_HUROUTEARCHIVE_4', 'ROUTETYPEID', 'routetypes', 'ROUTETYPEID');
    PERFORM pg_temp.add_fk('transferheader', 'FK_TRANSFERHEADER_1', 'STATUSID', 'status', 'STATUSID');

    -- Receiving
    PERFORM pg_temp.add_fk('autoroute', 'FK_AUTOROUTE_CREATEUID', 'CREATEUID', 'sysusers', 'UID');
    PERFORM pg_temp.add_fk('autoroute', 'FK_DEFFAILBINID_BINID', 'DEFFAILBINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('autoroute', 'FK_DEFSUCCESSBINID_BINID', 'DEFSUCCESSBINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('autoroute_rules', 'FK_AUTOROUTE_RULES_1', 'AUTOROUTEID', 'autoroute', 'AUTOROUTEID');
    PERFORM pg_temp.add_fk('autoroute_rules', 'FK_AUTOROUTE_RULES_2', 'RULETYPEID', 'autoroute_ruletypes', 'RULETYPEID');
    PERFORM pg_temp.add_fk('autoroute_rules', 'FK_AUTOROUTE_RULES_3', 'FAILACTIONID', 'autoroute_action', 'ACTIONID');
    PERFORM pg_temp.add_fk('autoroute_rules', 'FK_AUTOROUTE_RULES_4', 'FAILBINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('autoroute_rules', 'FK_AUTOROUTE_RULES_5', 'SUCCEEDACTIONID', 'autoroute_action', 'ACTIONID');
    PERFORM pg_temp.add_fk('autoroute_ruleparams', 'FK_AUTOROUTE_RULEPARAMS_1', 'RULEID', 'autoroute_rules', 'RULEID');
    PERFORM pg_temp.add_fk('intakelinedetail', 'FK_INTAKELINEDETAIL_1', 'INTAKELINEID', 'intakeline', 'INTAKELINEID');
    PERFORM pg_temp.add_fk('intakelinedetail', 'FK_INTAKELINEDETAIL_2', 'CREATEUID', 'sysusers', 'UID');
    PERFORM pg_temp.add_fk('qcriskmatrix', 'FK_QCRISKMATRIX_1', 'QUESTIONID', 'qcquestions', 'QUESTIONID');
    PERFORM pg_temp.add_fk('containers', 'FK_CONTAINERS_1', 'CREATEUID', 'sysusers', 'UID');
    PERFORM pg_temp.add_fk('containers', 'FK_CONTAINERS_2', 'MODIFYUID', 'sysusers', 'UID');
    PERFORM pg_temp.add_fk('containerpo', 'FK_CONTAINERPO_1', 'CONTAINERID', 'containers', 'CONTAINERID');
    PERFORM pg_temp.add_fk('containerpo', 'FK_CONTAINERPO_2', 'POID', 'poheader', 'POID');
    PERFORM pg_temp.add_fk('containerpo', 'FK_CONTAINERPO_3', 'CREATEUID', 'sysusers', 'UID');
    PERFORM pg_temp.add_fk('containerpo', 'FK_CONTAINERPO_4', 'MODIFYUID', 'sysusers', 'UID');
    PERFORM pg_temp.add_fk('deliveryoffloads', 'FK_DELIVERYOFFLOADS_1', 'DELIVERYID', 'deliveryheader', 'DELIVERYID');
    PERFORM pg_temp.add_fk('historicalcostprices', 'FK_HISTORICALCOSTPRICES_1', 'ITEMID', 'items', 'ITEMID');
    PERFORM pg_temp.add_fk('itemserials', 'FK_ITEMSERIALS_1', 'ITEMID', 'items', 'ITEMID');
    PERFORM pg_temp.add_fk('itemserials', 'FK_ITEMSERIALS_2', 'RECORDUID', 'sysusers', 'UID');

    -- Orders and despatch
    PERFORM pg_temp.add_fk('orderheader', 'FK_ORDERHEADER_4', 'COURIERID', 'couriers', 'COURIERID');
    PERFORM pg_temp.add_fk('orderheader', 'FK_ORDERHEADER_6', 'SERVICELEVELID', 'servicelevels', 'SERVICELEVELID');
    PERFORM pg_temp.add_fk('orderline', 'FK_ORDERLINE_1', 'ORDERID', 'orderheader', 'ORDERID');
    PERFORM pg_temp.add_fk('shipments', 'FK_SHIPMENTS_4', 'COURIERID', 'couriers', 'COURIERID');
    PERFORM pg_temp.add_fk('hulinejobhistory', 'FK_ORDERID', 'ORDERID', 'orderheader', 'ORDERID');
    PERFORM pg_temp.add_fk('hulinejobhistory', 'FK_ORDERLINEID', 'ORDERLINEID', 'orderline', 'ORDERLINEID');
    PERFORM pg_temp.add_fk('orderpackslip', 'FK_ORDERPACKSLIP_1', 'ORDERID', 'orderheader', 'ORDERID');
    PERFORM pg_temp.add_fk('orderpackslipline', 'FK_ORDERPACKSLIPLINE_1', 'PACKSLIPID', 'orderpackslip', 'PACKSLIPID');
    PERFORM pg_temp.add_fk('orderpackslipline', 'FK_ORDERPACKSLIPLINE_2', 'PRODUCTID', 'productmaster', 'PRODUCTID');
    PERFORM pg_temp.add_fk('orderpackslipline', 'FK_ORDERPACKSLIPLINE_3', 'CUSTOMERID', 'customers', 'CUSTOMERID');
    PERFORM pg_temp.add_fk('orderpackslipline', 'FK_ORDERPACKSLIPLINE_4', 'ORDERLINEID', 'orderline', 'ORDERLINEID');
END $$;
